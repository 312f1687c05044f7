#pragma once
// Qt's own dialogs (print, page setup, file choosers) in Chinese, like the rest of the programs.

class QCoreApplication;

namespace platform {

/// Loads Qt's Chinese translations into the application when they are installed.
void installChineseTranslations(QCoreApplication& app);

} // namespace platform
