#pragma once

/** What a module's sweep follows, the value of its `...Follow` choice parameter. */
enum class FollowMode : int
{
    stutter = 0,
    refresh = 1,
    inactive = 2
};
