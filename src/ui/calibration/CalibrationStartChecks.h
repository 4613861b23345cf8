#pragma once

class MainController;

// The boxes of the start checks several calibration pages ask alike. Each tells the user through
// the prompts and answers whether the start may go on.
namespace calibrationpage
{
// Every woofer extension of the group has its monitor picked; otherwise asks for the pairs.
[[nodiscard]] bool wooferSystemsCompleteOrAsk (MainController& controller);

// Puts every group member into its layout state, stopping at the first one offline, which the
// user is told of (the members visited so far keep their layout state).
[[nodiscard]] bool groupMembersOnlineOrTell (MainController& controller);

void tellMicrophoneNotConnected();

// The level state the controller measured: too low ends the start, high background noise asks.
[[nodiscard]] bool microphoneLevelAccepted (int levelState);
} // namespace calibrationpage
