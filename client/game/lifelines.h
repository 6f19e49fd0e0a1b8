// The local lifeline draws: the audience's signs and the three students. Both use the
// program's one random generator.
#pragma once

#include <array>
#include <string>

// Twelve votes among the four answers, the right one `correct` (1..4) most likely; fewer
// may be cast. True when the right answer has the most votes (ties go to it).
bool CastSigns(int correct, std::array<int, 4>& votes);

// Each of the three students' answers, a digit "1".."4".
std::string AskStudents(int correct);

// The displayed share of 12 votes, rounded: 1 → 8, 11 → 92.
int SignPercent(int votes);

// A card's draw: how many wrong answers it takes away, 0..2.
int DrawCard();
