/*
 * Holds the start-up values of the state that the driver, the layout and the placement flows
 * share.
 */
#include "shell/batch_state.h"

int g_placementMode = 1;
int g_orientation = 0;
int g_scalePolicy = 0;

double g_drawingScale = 0.0;
double g_frameScale = 0.0;
int g_savedFrame = 0;
CString g_hostDrawingPath;
Point g_figureOrigin = {0.0, 0.0};
Point g_titleOrigin = {0.0, 0.0};

CString g_hostDir;
CString g_tempFolder;

CStringArray g_batchFiles;
DrawingRecord g_drawings[kMaxBatchDrawings] = {};
int g_paperClassCount[6] = {0, 0, 0, 0, 0, 0};

int g_placeIndex = 0;
CString g_currentName;
// The driver does not reset the two spacings, so a typed value carries over to the next batch.
double g_rowSpacing = 20.0;
double g_continuousSpacing = 20.0;
Point g_continuousStart = {0.0, 0.0};
double g_continuousOffsetX = 0.0;
double g_continuousOffsetY = 0.0;
bool g_continuousPrepared = false;
