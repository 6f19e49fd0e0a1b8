/*
 * Draws the local lifelines' outcomes from the generator passed in: audience votes leaning to the
 * right answer, three student guesses, a card's value, and the answers a card blanks.
 */
#include "draws.h"

#include "random.h"

#include <cmath>

bool CastSigns(int correct, std::array<int, 4>& votes, std::mt19937& rng) {
    int order[4];
    for (int k = 0; k < 4; ++k)
        order[k] = (correct - 1 + k) % 4 + 1;
    votes = {0, 0, 0, 0};
    for (int i = 1; i <= 12; ++i) {
        const int r = 68 + i + Random(rng, 32 - i); // 68 + i .. 99
        int place = -1;
        // 89..99 votes right, and 77 and 88 vote for nothing; from i = 9 on, r is at least 77, so
        // the last answer in order gets no more votes.
        if (r >= 89)
            place = 0;
        else if (r >= 83 && r <= 87)
            place = 1;
        else if (r >= 78 && r <= 82)
            place = 2;
        else if (r <= 76)
            place = 3;
        if (place >= 0) ++votes[static_cast<size_t>(order[place] - 1)];
    }
    int winner = 0, best = 0;
    // Strict > in right-answer-first order gives ties to the right answer; no votes at all leaves
    // winner 0, so the result is false.
    for (int answer : order)
        if (votes[static_cast<size_t>(answer - 1)] > best) {
            best = votes[static_cast<size_t>(answer - 1)];
            winner = answer;
        }
    return winner == correct;
}

std::string AskStudents(int correct, std::mt19937& rng) {
    std::string answers(3, '1');
    for (char& a : answers)
        a = static_cast<char>('1' + Random(rng, 39) / 10);
    // Each student's random digit may then be replaced by the right one, more often for later
    // students: with Random's range as in CastSigns, 11 in 30, 10 in 20, then 9 in 10.
    for (int j = 1; j <= 3; ++j) {
        const int r = 10 * j + 60 + Random(rng, 40 - 10 * j);
        if (r > 87 + j) answers[static_cast<size_t>(j - 1)] = static_cast<char>('0' + correct);
    }
    return answers;
}

int SignPercent(int votes) {
    return static_cast<int>(std::lround(votes * 100.0 / 12));
}

int DrawCard(std::mt19937& rng) {
    return Random(rng, 3);
}

std::vector<int> AnswersToBlank(int correct, int value) {
    std::vector<int> blank;
    for (int a = 1; a <= 4 && static_cast<int>(blank.size()) < value; ++a)
        if (a != correct) blank.push_back(a);
    return blank;
}
