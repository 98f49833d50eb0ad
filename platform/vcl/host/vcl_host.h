#pragma once
// The headless form layer of the host build: what tests set up and read. Message boxes are
// recorded and answered from a script; messages are functions posted to a queue.
#include <functional>
#include <string>
#include <vector>

#include "vcl/dialogs.h"

namespace vclhost {

// Frees every form and clears boxes, answers, queue and the quit request.
void Reset();

// Boxes shown so far, oldest first.
const std::vector<TMessageBox>& Boxes();
void ClearBoxes();
// The answers of the next boxes, in order; a box without a scripted answer gets the answer
// of its default button.
void Answer(int result);
// Called for each box instead of the script (for instance to act while the box is open).
void OnBox(std::function<int(const TMessageBox&)> handler);

// Posts a message: ProcessMessages and the message loops run it.
void Post(std::function<void()> message);
bool QuitPosted();
int RepaintCount();   // repaints of any form since Reset
const std::string& Title();
TCursor Cursor();

}  // namespace vclhost
