// The gallery's layout check: what a person would see cut or squeezed on a
// screen rendered in a window of a given width.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace telvana::gallery
{

struct LayoutProblem {
    QString widget; // Class#objectName, with the nearest named ancestor for an unnamed widget
    QString what; // what is wrong, in a few words with the sizes
};

// Looks at a shown top-level widget that was sized to windowWidth by windowHeight:
// - the page's minimum width exceeds the window (names the deepest widget that
//   asks for more than the window has);
// - a label's or a button's text needs more room than the widget has (a text
//   shortened with an ellipsis fits, so it never counts);
// - a widget marked with the property telvanaKeepInView is not shown whole
//   (a scroll area that has it out of view counts);
// - a widget is drawn partly outside the window or sliced by the edge of one
//   of its parents (along the direction a scroll area scrolls, its viewport
//   does not count as an edge).
// A widget whose parent was already named is not named again.
std::vector<LayoutProblem> layoutProblems(QWidget *root, int windowWidth, int windowHeight);

// The accepted entries: one a line, "screen language width widget # reason";
// "*" stands for any value of a field; blank lines and lines starting with '#'
// are skipped. Lines without a reason are refused (the reason says why the
// entry may stay).
class LayoutAllowList
{
public:
    // False with a message in error when a line cannot be read.
    bool load(const QString &path, QString *error);
    bool allows(const QString &screen, const QString &language, int width, const QString &widget);
    // The entries that matched nothing in this run, as written.
    QStringList unused() const;

private:
    struct Entry {
        QString screen, language, width, widget, line;
        bool used = false;
    };
    std::vector<Entry> m_entries;
};

} // namespace telvana::gallery
