#pragma once
// After the result: eight presses of Next show and log one pole each, the ninth resets to the start screen.

class WindowOps;

inline constexpr char HomePage[] = "https://velundra.example/";

void WalkThroughPress(WindowOps &w);
