// The batch state: process-wide variables that carry a batch from one host callback to the next.
// Created with these initial values when the plug-in is loaded and never cleared as a whole;
// each run overwrites what it uses.
#pragma once

#include <afxcoll.h>

#include <limits>

#include "host/VekLib.h"

// A point in the units of the frame that is current in the host.
using Point = VekPoint;

// xmin, ymin, xmax, ymax.
struct Box {
    double xmin;
    double ymin;
    double xmax;
    double ymax;
};

// The box that no point has widened yet. Its bounds are infinite, so that no real coordinate can
// be taken for them and any point, however far out, widens it.
constexpr Box kEmptyBox = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

// What the batch knows of one of its drawings.
struct DrawingRecord {
    CString path;
    double scale;
    double frameScale;
    Point figureOrigin;
    Point titleOrigin;
    Box figureBox;
    Box titleBox;
    Box unionBox;
};

constexpr int kMaxBatchDrawings = 999;

// Settings chosen in the dialog.
extern int g_placementMode; // 0 manual, any other value automatic
extern int g_orientation;   // 0 vertical, 1 horizontal
extern int g_scalePolicy;   // 0 fit to title, 1 keep figure size, 2 all in figure frame at scale 1

// The user's drawing, recorded when the end button is pressed.
extern double g_drawingScale;
extern double g_frameScale;
extern int g_savedFrame;
extern CString g_hostDrawingPath;
extern Point g_figureOrigin;
extern Point g_titleOrigin;

// Paths.
extern CString g_hostDir;
extern CString g_tempFolder;

// The batch.
extern CStringArray g_batchFiles;
extern DrawingRecord g_drawings[kMaxBatchDrawings];
extern int g_paperClassCount[6]; // g_paperClassCount[c - 1] counts the drawings of paper class c

// Running values of the placement flows.
extern int g_placeIndex;
extern CString g_currentName;
extern double g_rowSpacing;
extern double g_continuousSpacing;
extern Point g_continuousStart;
extern double g_continuousOffsetX;
extern double g_continuousOffsetY;
// Whether the continuous flow's start point has prepared this batch's drawings. The driver clears
// it when it hands a batch over; until it is set, the records, the workspace copies and
// g_continuousStart belong to an earlier batch.
extern bool g_continuousPrepared;
