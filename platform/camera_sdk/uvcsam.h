#pragma once

// Our stand-in of the UVC camera SDK (uvcsam): enumeration, opening,
// numbered properties and delivery into a buffer of the caller announced by
// a callback. Without a simulated camera (see uvcsam_sim.h) it lists nothing.
// Every call returns a negative number on failure.

struct UvcsamT;
typedef UvcsamT *HUvcsam;

#define UVCSAM_MAX 16

// Property numbers.
#define UVCSAM_GAIN 5
#define UVCSAM_EXPOTIME 6
#define UVCSAM_AE_ONOFF 7
#define UVCSAM_WBMODE 13
#define UVCSAM_WBRED 18
#define UVCSAM_WBGREEN 19
#define UVCSAM_WBBLUE 20
#define UVCSAM_VFLIP 21
#define UVCSAM_HFLIP 22
#define UVCSAM_PAUSE 31
#define UVCSAM_SATURATION 33
#define UVCSAM_GAMMA 34
#define UVCSAM_CONTRAST 35
#define UVCSAM_BRIGHTNESS 36
#define UVCSAM_HUE 38
#define UVCSAM_FORMAT 254
#define UVCSAM_RES 0x10000000
#define UVCSAM_WIDTH 0x40000000
#define UVCSAM_HEIGHT 0x80000000

// Bits of the set handed to the callback.
#define UVCSAM_EVENT_IMAGE 0x0008
#define UVCSAM_EVENT_EXPOTIME 0x0040
#define UVCSAM_EVENT_AGAIN 0x0080
#define UVCSAM_EVENT_ERROR 0x0100
#define UVCSAM_EVENT_DISCONNECT 0x0200

// One entry of the enumeration: 128 UTF-16 units of display name and 128 of id.
struct UvcsamDevice
{
    char16_t displayname[128];
    char16_t id[128];
};

typedef void (*PUVCSAM_CALLBACK)(unsigned nEvent, void *pCallbackCtx);

// Fills up to UVCSAM_MAX entries; returns how many.
unsigned Uvcsam_enum(UvcsamDevice arr[UVCSAM_MAX]);
HUvcsam Uvcsam_open(const char16_t *id);
// Ends delivery and frees the handle; returns after the last callback.
void Uvcsam_close(HUvcsam h);
// The range of a property; for UVCSAM_RES the maximum is the number of resolutions.
int Uvcsam_range(HUvcsam h, int nId, int *pMin, int *pMax, int *pDef);
int Uvcsam_get(HUvcsam h, int nId, int *pVal);
int Uvcsam_put(HUvcsam h, int nId, int val);
// Starts delivery: each frame is written into pFrameBuffer (4 bytes a pixel
// at the chosen resolution) and announced on the SDK's own thread.
int Uvcsam_start(HUvcsam h, void *pFrameBuffer, PUVCSAM_CALLBACK pCallbackFun, void *pCallbackCtx);
