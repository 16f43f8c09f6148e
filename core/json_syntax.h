#pragma once

// A strict check that bytes are one JSON text (an object or an array at the top, as the report files hold), fed in
// pieces of any size: no tree is built and nothing is kept but the nesting, so a report of any size is checked in
// a fixed, small amount of memory. Strings must be UTF-8 without raw control characters, numbers and literals as
// the JSON grammar has them, nothing but white space after the value.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace tc::json {

class SyntaxCheck {
public:
    // Deeper nesting than this is refused (the decoders of the application stop there too).
    static constexpr std::size_t kMaxDepth = 512;

    // Checks the next piece. After the first problem the rest is ignored.
    void feed(const char* data, std::size_t size);
    // The problem of the whole text ("unexpected byte 0x7d at offset 12", "the text ends inside a string", ...),
    // or none when it is one complete JSON object or array.
    std::optional<QString> finish();

private:
    enum class State {
        start,
        value,           // a value must come (after ":" or ",")
        valueOrClose,    // right after "["
        keyOrClose,      // right after "{"
        key,             // after "," in an object
        colon,           // after a key
        afterValue,      // "," or a closer (or the end at the top)
        string,          // inside a string
        escape,          // after a backslash
        hex,             // inside \uXXXX
        minus,           // after "-"
        zero,            // a number's integer part "0"
        integer,         // a number's integer digits
        dot,             // after "."
        fraction,        // fraction digits
        exponent,        // after "e"
        exponentSign,    // after "e+" / "e-"
        exponentDigits,  // exponent digits
        literal,         // inside true, false or null
        failed,
    };

    void step(unsigned char byte);
    void startValue(unsigned char byte);
    void endValue() { state_ = State::afterValue; }
    void fail(const QString& problem);
    void failAt(unsigned char byte);
    bool numberEnds() const;

    State state_ = State::start;
    std::vector<char> open_;  // '{' or '[' per nesting level
    bool stringIsKey_ = false;
    int hexLeft_ = 0;
    int utf8Left_ = 0;                                // continuation bytes still due
    unsigned char utf8Low_ = 0x80, utf8High_ = 0xbf;  // range of the next continuation byte
    const char* literal_ = nullptr;                   // the rest of the literal being read
    qint64 offset_ = 0;
    std::optional<QString> problem_;
};

// The syntax problem of `bytes`, or none when they are one JSON object or array.
std::optional<QString> syntaxProblem(const QByteArray& bytes);

}  // namespace tc::json
