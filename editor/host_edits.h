#pragma once

#include <cstdint>

#include "controller/material_controller.h"

namespace plomir {

// The host may swap or drop its handler from inside any call, so it is looked
// up again before every call rather than kept across them.
inline void hostBeginEdit(MaterialController& controller, uint32_t id) {
    if (controller.componentHandler != nullptr) controller.componentHandler->beginEdit(id);
}

inline void hostPerformEdit(MaterialController& controller, uint32_t id, double value) {
    if (controller.componentHandler != nullptr) controller.componentHandler->performEdit(id, value);
}

inline void hostEndEdit(MaterialController& controller, uint32_t id) {
    if (controller.componentHandler != nullptr) controller.componentHandler->endEdit(id);
}

}  // namespace plomir
