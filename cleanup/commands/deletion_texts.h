#pragma once

// What the user reads when a build folder was not deleted, in the interface language.
//
// DeletionProblem::text() keeps its English sentence for the command's recorded result and the log; the screens take
// their text from here: one mapping from the problem's kind to its key.

#include "cleanup/commands/directory_removal.h"

#include <QString>

namespace tc {

// The shown text of a problem: the kind's text with the folder it concerns, and the system's error text after it
// when a call failed.
QString shownDeletionProblem(const DeletionProblem& problem);

}  // namespace tc
