#pragma once
// The vaccination certificate on paper. Into the clinic's pre-printed booklet, the child's data
// and one line per dose go at the places of the booklet's form, moved and scaled as the clinic
// set them (offsets in millimetres, a scale in percent), so one printer's feed can be matched with
// the test page. A dose keeps its line in the booklet: the k-th dose given prints on line k, so a
// visit adds its new doses under those printed before. The plain certificate is the same content
// on a sheet of its own, ruled, for a child who lost the booklet.

#include "clinic/Certificate.h"

#include "print/PrintSurface.h"

namespace certificate {

/// Where the booklet lies in the printer, as kept in the settings.
struct BookletPlacement
{
    double rightMm = 0; ///< the whole print moves right (negative: left)
    double downMm = 0;  ///< the whole print moves down (negative: up)
    int scalePercent = 100;

    bool operator==(const BookletPlacement&) const = default;
};

class BookletLayout
{
public:
    // The booklet's form, in twips from the sheet's corner at 100 % and no offsets: the booklet's
    // own corner (kFrame) lies 10 mm in, where every printer prints, so the test page's corner
    // marks are whole.
    static constexpr int kFrame = 567;
    static constexpr int kNameX = kFrame + 1500, kDataTop = kFrame + 1300, kDataStep = 420,
                         kSecondX = kFrame + 4700;
    static constexpr int kDoseTop = kFrame + 4000, kDoseStep = 360, kDosesPerPage = 14;
    static constexpr int kDoseX = kFrame + 300, kDateX = kFrame + 2300, kProductX = kFrame + 3700,
                         kLotX = kFrame + 5300, kMakerX = kFrame + 6500, kClinicX = kFrame + 8000;
    static constexpr double kPoints = 10.5;

    explicit BookletLayout(BookletPlacement placement) : m_placement(placement) {}

    /// The child's data page and the given doses: every dose when `all` (a first print or 重印),
    /// else only `doses`, each at the line its place among all doses gives it. Page k of the
    /// booklet is sheet k; a sheet whose lines are all printed already is not printed again.
    void draw(print::PrintSurface& surface, const Certificate& certificate, const QList<PrintedDose>& doses,
              bool withChild) const;
    /// Marks at the corners and a frame at every field, with the field's name, to lay over a blank
    /// booklet against the light.
    void drawTestPage(print::PrintSurface& surface) const;

    int x(int twips) const;
    int y(int twips) const;

private:
    void text(print::PrintSurface& surface, int x, int y, const QString& text) const;

    BookletPlacement m_placement;
};

/// The plain certificate on A4 (paper 9) or A5 (paper 11): title, child's data and a ruled table
/// of every dose, continued on further sheets.
void drawPlainCertificate(print::PrintSurface& surface, const Certificate& certificate, int paper);

/// "男" … the child's data lines as both prints write them.
QStringList childLines(const Certificate& certificate);

} // namespace certificate
