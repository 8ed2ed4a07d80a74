#pragma once
// Windows only: text between UTF-8 and the wide Windows functions, and the run's section names,
// for the operating-system layer and the Windows loader of the stand-in host.

#include <windows.h>

#include <string>

namespace Sim::Os {

std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);
std::string LastError();
// `name` in this run's own section namespace.
std::wstring RunName(LPCWSTR name);

} // namespace Sim::Os
