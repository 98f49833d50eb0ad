#pragma once
#include "vcl/formdesc.h"

const TFormDesc& FrmFeedbackDescription();

// A bitmap button of the feedback module's forms: hand cursor, tooltip, glyph resource.
TControlDesc GlyphButton(const char* name, const char* form, int left, int top, int width, const char* text,
                         const char* hint, const char* tabOrder, const char* glyph, const char* numGlyphs,
                         const char* onClick);
