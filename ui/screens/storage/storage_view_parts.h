#pragma once

// What the storage screen's sections and its cleaning dialogs both draw with.

#include <QString>

class QScrollArea;

namespace tc::storage_view_parts {

QString sizeMBGB(qint64 bytes);

// A scroll area that shows what is behind it.
void clearBackground(QScrollArea* scroll);

}  // namespace tc::storage_view_parts
