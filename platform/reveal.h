#pragma once

// Showing a file or folder to the user in the desktop's file manager ("reveal").
//
// The real revealer asks the file manager over D-Bus (org.freedesktop.FileManager1 ShowItems with the item's
// file URI); when no file manager answers, it opens the item's parent folder with /usr/bin/xdg-open, started
// with an argument list. Tests use FakeFileRevealer (tests/support/fake_reveal.h).

#include <QString>

namespace tc {

class FileRevealing {
public:
    virtual ~FileRevealing();
    // Shows `path` selected in a file-manager window. Returns true only when the file manager accepted the
    // request or xdg-open ended with status 0; false for an empty or relative path and when neither worked.
    // Blocks for up to about 10 s: call off the main thread. Thread-safe.
    virtual bool reveal(const QString& path) = 0;
};

// The revealer of the user's desktop (stateless; shared).
FileRevealing& systemFileRevealer();

}  // namespace tc
