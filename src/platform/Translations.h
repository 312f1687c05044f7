#pragma once
// Qt's own dialogs (print, page setup, file choosers) and the calendars of the date pickers in
// Chinese, like the rest of the programs.

class QCoreApplication;

namespace platform {

/// Makes Chinese the default locale (calendars, Qt's own texts) and loads Qt's Chinese
/// translations into the application when they are installed.
void installChineseTranslations(QCoreApplication& app);

} // namespace platform
