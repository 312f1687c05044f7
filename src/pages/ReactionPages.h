#pragma once
// The papers around a dose: the informed-consent text of a product printed for the guardian's
// signature, and a suspected adverse reaction's case card (个案报告卡), one report to an A4 page.

#include "clinic/Reactions.h"

#include "print/PrintSurface.h"

namespace reactions {

/// A4 portrait, an empty document.
void begin(print::PrintSurface& surface);

/// The consent text of a product, with lines for the child, the guardian's signature and the date.
void drawConsent(print::PrintSurface& surface, const QString& product, const QString& text,
                 const QString& clinic);

/// The lines of a case card, in print order: the title first.
QStringList caseCardLines(const clinic::Reaction& reaction, bool inCluster);
/// One report on its own page.
void drawCaseCard(print::PrintSurface& surface, const clinic::Reaction& reaction, bool inCluster,
                  const QString& clinic);

} // namespace reactions
