// The chat messages that could be written nowhere and were lost, by what
// kept them out of the history file.
#pragma once

#include <limits>

struct ChatLostRows {
    int noRoom = 0;    // neither the temporary folder nor the history's had room
    int lockTaken = 0; // another program held the history's folder locked

    bool any() const { return noRoom > 0 || lockTaken > 0; }
    int total() const
    {
        const long long sum = static_cast<long long>(noRoom) + lockTaken;
        return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
    }
};
