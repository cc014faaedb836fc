/*
 * Builds the type table and the pole titles and texts from built-in UTF-8 data. Each type row
 * lists its eight flags in TResult's field order, and flagMembers maps a dichotomy index k to the
 * matching TResult member, so DichotomyFlag and LoadTypology share one order. PoleSlot turns a
 * dichotomy and its flag into an index of poleTitle and poleText.
 */
#include "content/typology.h"

std::array<TResult, TypeCount + 1> typeTable;
std::array<QString, PoleCount> poleTitle;
std::array<QString, PoleCount> poleText;

namespace {

struct TypeRow {
    const char *name;
    bool flags[DichotomyCount]; // in the field order of TResult
};

// Stored as data: the further four flags follow from the basic ones, but nothing computes them.
constexpr TypeRow typeRows[TypeCount] = {
    {"Дон Кихот", {0, 1, 0, 0, 1, 1, 1, 1}},
    {"Бальзак", {0, 0, 0, 0, 0, 0, 1, 0}},
    {"Гексли", {0, 1, 0, 1, 1, 0, 0, 0}},
    {"Есенин", {0, 0, 0, 1, 0, 1, 0, 1}},
    {"Жуков", {0, 1, 1, 0, 1, 0, 1, 0}},
    {"Габен", {0, 0, 1, 0, 0, 1, 1, 1}},
    {"Наполеон", {0, 1, 1, 1, 1, 1, 0, 1}},
    {"Дюма", {0, 0, 1, 1, 0, 0, 0, 0}},
    {"Дж. Лондон", {1, 1, 0, 0, 0, 0, 0, 1}},
    {"Робеспьер", {1, 0, 0, 0, 1, 1, 0, 0}},
    {"Гамлет", {1, 1, 0, 1, 0, 1, 1, 0}},
    {"Достоевский", {1, 0, 0, 1, 1, 0, 1, 1}},
    {"Штирлиц", {1, 1, 1, 0, 0, 1, 0, 0}},
    {"Горький", {1, 0, 1, 0, 1, 0, 0, 1}},
    {"Гюго", {1, 1, 1, 1, 0, 0, 1, 1}},
    {"Драйзер", {1, 0, 1, 1, 1, 1, 1, 0}},
};

constexpr const char *poleTitles[PoleCount] = {
    "Рациональный", "Иррациональный", "Экстраверт", "Интраверт", "Сенсорный", "Интуитивный",
    "Этический", "Логический", "Статик", "Динамик", "Квестим", "Деклатим",
    "Конструктивист", "Эмотивист", "Позитивист", "Негативист",
};

// Pointers to members, indexed by dichotomy k; reordering them would change the meaning of every
// flags row and of every k used elsewhere.
constexpr bool TResult::*flagMembers[DichotomyCount] = {
    &TResult::isRational, &TResult::isExtravert, &TResult::isSensory, &TResult::isEthical,
    &TResult::isStatic, &TResult::isQuestim, &TResult::isConstructivist, &TResult::isPositivist,
};

} // namespace

bool DichotomyFlag(const TResult &r, int k)
{
    return r.*flagMembers[k];
}

int PoleSlot(int k, bool flag)
{
    // For example, k = 3 gives slot 6 when its flag is true and slot 7 when it is false.
    return flag ? 2 * k : 2 * k + 1;
}

void LoadTypology()
{
    for (int slot = 0; slot < PoleCount; ++slot) {
        poleTitle[slot] = QString::fromUtf8(poleTitles[slot]);
        poleText[slot] = QString::fromUtf8(poleDescriptions[slot]);
    }
    // Rows start at 1, so typeTable[0] keeps its default values.
    for (int row = 1; row <= TypeCount; ++row) {
        const TypeRow &src = typeRows[row - 1];
        TResult &dst = typeTable[row];
        for (int k = 0; k < DichotomyCount; ++k)
            dst.*flagMembers[k] = src.flags[k];
        dst.typeName = QString::fromUtf8(src.name);
    }
}
