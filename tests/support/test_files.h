// Files and folders as the Windows test programs handle them under Wine.
#pragma once

#include <windows.h>

#include <string>

// A path of the build tree as Wine sees it: /a/b becomes Z:\a\b.
std::wstring WindowsPathOf(const char *unixPath);

// Copies a file of the build tree, given by its Unix path.
bool CopyBuiltFile(const char *unixPath, const std::wstring &to);

bool FileExists(const std::wstring &path);

// The whole file, shared with whoever still writes it; empty when missing.
std::string ReadWholeFile(const std::wstring &path);
bool WriteWholeFile(const std::wstring &path, const std::string &bytes);

// A file a child process can take as its standard output or error.
HANDLE InheritableOutputFile(const std::wstring &path);

// The folder and everything in it.
void RemoveFolder(const std::wstring &folder);
