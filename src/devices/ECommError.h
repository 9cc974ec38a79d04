#pragma once

#include "app/Errors.h"

// A serial port that cannot be opened or a setting that the device rejects. The message is
// one of the fixed texts of TCommX.
class ECommError : public RibbotaError
{
public:
    using RibbotaError::RibbotaError;
};
