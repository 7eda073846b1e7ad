// File names that differ between the platforms the launcher runs on. Everything that names an
// executable or a shared library of this platform takes it from here.
#pragma once

// The built game program in a game's build folder.
inline constexpr const char kGameProgram[] = "fernwick";
// A build folder may also carry the game program under its Windows name; it is accepted when
// kGameProgram is not there.
inline constexpr const char kGameProgramAltSuffix[] = ".exe";
// The shader translator, placed next to every built game.
inline constexpr const char kTranslatorProgram[] = "shadecast";
// The launcher itself.
inline constexpr const char kLauncherProgram[] = "fernwick-launcher";
// Ending of executables on this platform.
inline constexpr const char kExeSuffix[] = "";
