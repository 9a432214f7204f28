#pragma once

#include <QStringList>

// "Wafeq" is the family every text of the program asks for. It is an alias of Debian's Noto
// Arabic fonts (fonts-noto-core), which shape Arabic and Kurdish Sorani; Latin text falls back
// to Noto Sans.
namespace WafeqFont {
QStringList substitutes();
// Registers the alias.
void registerAlias();
}
