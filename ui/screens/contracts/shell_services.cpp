#include "ui/screens/contracts/shell_services.h"

namespace tc {

RelaunchControl::~RelaunchControl() = default;

}  // namespace tc
