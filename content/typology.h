#pragma once
// The fixed knowledge behind the test: eight dichotomies, sixteen types and a title and a
// description for each of the sixteen poles. Filled once at window creation, read-only afterwards.

#include <QString>

#include <array>

// One personality type, or the tested person's result. Each flag is true for the pole its name states.
struct TResult {
    bool isRational = false;
    bool isExtravert = false;
    bool isSensory = false;
    bool isEthical = false;
    bool isStatic = false;
    bool isQuestim = false;
    bool isConstructivist = false;
    bool isPositivist = false;
    QString typeName;
};

inline constexpr int TypeCount = 16;
inline constexpr int DichotomyCount = 8;
inline constexpr int PoleCount = 2 * DichotomyCount;

// Rows 1 to 16; row 0 is never used.
extern std::array<TResult, TypeCount + 1> typeTable;
// Indexed by pole slot: 2k for the first pole of dichotomy k, 2k + 1 for its second.
extern std::array<QString, PoleCount> poleTitle;
extern std::array<QString, PoleCount> poleText;

// Pole descriptions as built into the program (UTF-8, one paragraph each), by slot.
extern const std::array<const char *, PoleCount> poleDescriptions;

void LoadTypology();

// Flag of dichotomy k (0 to 7), in the field order of TResult.
bool DichotomyFlag(const TResult &r, int k);
int PoleSlot(int k, bool flag);
