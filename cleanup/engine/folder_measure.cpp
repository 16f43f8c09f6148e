#include "cleanup/engine/folder_measure.h"

#include "cleanup/model/saturating.h"
#include "platform/path_text.h"
#include "storage/tree_walker.h"

#include <QFile>

#include <sys/stat.h>

namespace tc {

qint64 allocatedTreeSize(const QString& path)
{
    if (path.isEmpty()) return 0;
    struct stat st {};
    if (::lstat(pathBytes(path).constData(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode)) return qint64(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode)) return 0;
    qint64 total = 0;
    WalkOptions walk;
    walk.threads = defaultWalkThreads();
    walk.stayOnMount = true;  // what another mount holds never moves with the folder
    walkTree(path, walk, [&total](const WalkItem& item) {
        if (item.type == DirEntryType::regularFile) {
            if (const auto size = regularFileAllocatedSize(item)) total = saturatingAdd(total, *size);
        }
        return WalkControl::proceed;
    });
    return total;
}

}  // namespace tc
