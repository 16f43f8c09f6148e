#pragma once

// The "--test-diskscan" switch: one disk-usage breakdown of the home folder, written as the disk-scan
// report "tesmir_diskscan.log" in the home folder. Touches neither the disk-usage store nor its report file.

#include "platform/async.h"

#include <QString>

namespace tc {

struct DiskUsageReport;
struct DiskScanTestInput;

// The report's figures from a finished breakdown.
DiskScanTestInput diskScanTestInput(const DiskUsageReport& report);

// Reads the home volume's capacity off the main thread, scans `home` (no Full Disk Access flag, folders
// listed from 200 MiB, files from 100 MiB) and writes the report. Returns whether it was written.
Task<bool> runDiskScanTest(QString home);

}  // namespace tc
