#pragma once

// Chooses an interface language for the life of the object, then the one chosen before (tests of shown texts).

#include "core/language_manager.h"

#include <QString>

namespace tc::test {

class InterfaceLanguage {
public:
    explicit InterfaceLanguage(const char* code) : before_(LanguageManager::shared().selectedLanguage())
    {
        LanguageManager::shared().setSelectedLanguage(QString::fromLatin1(code));
    }
    ~InterfaceLanguage() { LanguageManager::shared().setSelectedLanguage(before_); }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

private:
    QString before_;
};

}  // namespace tc::test
