// Opening and saving the open drawing as a drawing file.
#pragma once

#include <string>

#include "model/model.h"

namespace model {

// Makes the file the open drawing: its path is path, frame 1 current, nothing modified. False
// when it cannot be loaded; the open drawing is then exactly as it was, and why (when given)
// says what kept the file from opening.
bool OpenDrawingFile(const std::wstring& path, std::string* why = nullptr);

// An empty drawing without a path: scales 1, frame 1 current, nothing modified.
void OpenNewDrawing();

enum class SaveKind {
    Save, // path becomes the drawing's path and the drawing counts as saved
    Copy, // the drawing keeps its path and modified flag
};

// Writes the drawing's file text (with dump, its dump) to path in place of what path held. False
// when the file cannot be written; path is then unchanged.
bool WriteDrawingFile(const Drawing& drawing, const std::wstring& path, int version, bool dump);

// False when the file cannot be written; the open drawing and the file are then unchanged.
bool SaveOpenDrawing(const std::wstring& path, int version, SaveKind kind);

} // namespace model
