#pragma once
namespace Settings {
void EnsureDefaults();
}
