// The local lifelines' draws: the audience's signs, the three students and the cards. Each
// draws from the generator it is given, by default the program's one generator.
#pragma once

#include "random.h"

#include <array>
#include <string>
#include <vector>

// Twelve votes among the four answers, the right one `correct` (1..4) most likely; fewer
// may be cast. True when the right answer has the most votes (ties go to it).
bool CastSigns(int correct, std::array<int, 4>& votes, std::mt19937& rng = Rng());

// Each of the three students' answers, a digit "1".."4".
std::string AskStudents(int correct, std::mt19937& rng = Rng());

// The displayed share of 12 votes, rounded: 1 → 8, 11 → 92.
int SignPercent(int votes);

// A card's draw: how many wrong answers it takes away, 0..2.
int DrawCard(std::mt19937& rng = Rng());

// The wrong answers a card of value `value` takes away, in answer order: the first
// `value` answers (1..4) that are not `correct`.
std::vector<int> AnswersToBlank(int correct, int value);
