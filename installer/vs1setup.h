#pragma once
// The wizard program's entry: title, the five forms in order, the message loop.
int WizardProgramMain();
