// The start-up enumeration: fills AppState's device list and prints the
// developers' listing to standard output.
#pragma once

void EnumerateDevices();
