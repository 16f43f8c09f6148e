#include "platform/workspace.h"

namespace tc {

Workspace::~Workspace() = default;

}  // namespace tc
