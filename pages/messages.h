#pragma once
// Texts of the program's message boxes, shared by the windows that show them.
#include <QString>

// Caption of every message box the program shows.
inline const QString kMessageCaption = QStringLiteral("KESTRA");
inline const QString kMouseNotFound = QStringLiteral("Vela Pro mouse not found !");
