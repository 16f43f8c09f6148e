#pragma once

// The network screen together with its details: a history section under each table tab (a fresh one, loading
// afresh, each time the tab is chosen) and the detail sheet of an application or device row when the user
// activates it. Destination rows have no sheet.

namespace tc {

class NetworkView;

void connectNetworkDetails(NetworkView& view);

}  // namespace tc
