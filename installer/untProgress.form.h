/*
 * Declares the accessor for the progress window's shared form description.
 */
#pragma once
#include "vcl/formdesc.h"

const TFormDesc& FrmProgressDescription();
