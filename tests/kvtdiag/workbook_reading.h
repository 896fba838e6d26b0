// The sheet of a workbook that kvtdiag wrote, read out of its archive
// apart from the writer: the local header of the sheet's part found by its
// name, its data inflated and checked against the header's size and
// checksum. Plain standard C++, for the native fuzz build too.
#pragma once

#include <string>

// The sheet's XML; empty when the archive holds no sheet, or its data does
// not inflate to the size and checksum its header gives.
std::string SheetOfWorkbook(const std::string &archive);
