#include "cleanup/commands/deletion_texts.h"

#include "core/l10n.h"
#include "core/trash_texts.h"

namespace tc {

namespace {

const char* keyOf(DeletionProblemKind kind)
{
    using K = DeletionProblemKind;
    switch (kind) {
    case K::controlCharacter:
    case K::notAbsolute:
    case K::noHome:
    case K::rootFolder:
    case K::homeFolder:
    case K::outsideHome:
    case K::notABuildFolder:
    case K::oddComponent: return "buildFolder.problem.notAllowed";
    case K::symbolicLink: return "buildFolder.problem.symbolicLink";
    case K::mountsUnclear: return "buildFolder.problem.mountsUnclear";
    case K::notAFolder: return "buildFolder.problem.notAFolder";
    case K::openFailed: return "buildFolder.problem.openFailed";
    case K::removeFailed: return "buildFolder.problem.removeFailed";
    case K::mountLeftInPlace: return "buildFolder.problem.mountLeftInPlace";
    case K::createFailed: return "buildFolder.problem.createFailed";
    }
    return "buildFolder.problem.removeFailed";
}

}  // namespace

QString shownDeletionProblem(const DeletionProblem& problem)
{
    const QString key = QString::fromLatin1(keyOf(problem.kind));
    using K = DeletionProblemKind;
    const bool namesFolder = problem.kind == K::mountsUnclear || problem.kind == K::openFailed ||
                             problem.kind == K::removeFailed || problem.kind == K::mountLeftInPlace ||
                             problem.kind == K::createFailed;
    const QString reason = namesFolder ? L10n::format(key, {L10n::arg(problem.path)}) : L10n::string(key);
    return shownWithError(reason, problem.error);
}

}  // namespace tc
