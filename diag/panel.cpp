/*
 * Fills and shows the diagnostic panel through WindowOps: each grid column shows one dichotomy's
 * flag for all sixteen types, and labels 2 to 17 carry the type names.
 */
#include "diag/panel.h"

#include "content/typology.h"
#include "diag/accessnames.h"
#include "flow/windowops.h"

namespace {

constexpr int BasicColumns = 4;

// Dichotomy shown by each grid column: R, S, e, E, then s, q, c, p.
constexpr int columnDichotomy[DichotomyCount] = {0, 2, 3, 1, 4, 5, 6, 7};

void FillColumns(WindowOps &w, int from, int to)
{
    for (int j = from; j < to; ++j) {
        for (int r = 1; r <= TypeCount; ++r)
            w.SetGridBox(GridBox(j, r), DichotomyFlag(typeTable[r], columnDichotomy[j]));
    }
}

} // namespace

int GridBox(int column, int row)
{
    // Numbered column by column: column 0 row 1 is box 1, and column 7 row 16 is box 128.
    return TypeCount * column + row;
}

void OpenPanel(WindowOps &w)
{
    w.SetLabelColor(1, LabelColor::ButtonText);
    w.SetHeight(ExpandedHeight);
    FillColumns(w, 0, BasicColumns);
    for (int r = 1; r <= TypeCount; ++r)
        w.SetLabelCaption(r + 1, typeTable[r].typeName);
    FillColumns(w, BasicColumns, DichotomyCount);
}

void OpenPanelIfAccessName(WindowOps &w)
{
    // The whole name text must match case-sensitively, so leading or trailing blanks in the name
    // field prevent a match.
    if (AccessNames().contains(w.NameText(), Qt::CaseSensitive))
        OpenPanel(w);
}

void ClosePanel(WindowOps &w)
{
    w.SetHeight(CollapsedHeight);
}
