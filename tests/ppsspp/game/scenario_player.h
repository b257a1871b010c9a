#pragma once

namespace testgame {

// False when the disc holds no readable scenario or a step could not be done.
bool playScenarioFromDisc();

}  // namespace testgame
