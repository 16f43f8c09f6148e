#pragma once

// The languages the fit tests show every screen in: German and Finnish, whose compound words run long, Greek,
// whose words run long in a wider script, and Japanese, written without spaces to wrap at.

namespace tc::test {

inline constexpr const char* kLongLanguages[] = {"de", "fi", "el", "ja"};

}  // namespace tc::test
