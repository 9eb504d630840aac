// The chat messages that could be written nowhere and were lost, by what
// kept them out of the history file.
#pragma once

#include <limits>

struct ChatLostRows {
    int noRoom = 0;    // neither the temporary folder nor the history's had room
    int lockTaken = 0; // another program held the history's folder locked

    bool any() const { return noRoom > 0 || lockTaken > 0; }
    int total() const { return capped(static_cast<long long>(noRoom) + lockTaken); }
    // Counts `count` more rows lost, behind another program's lock when
    // `locked`, else for want of room.
    void add(bool locked, int count)
    {
        int &into = locked ? lockTaken : noRoom;
        into = capped(static_cast<long long>(into) + count);
    }

private:
    static int capped(long long sum)
    {
        return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
    }
};
