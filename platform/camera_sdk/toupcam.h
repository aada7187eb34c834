#pragma once

// Our stand-in of the ToupTek camera SDK: the calls that the camera worker
// makes, with the results it relies on. Without a simulated camera (see
// toupcam_sim.h) the enumeration lists nothing, so a station without such a
// camera runs as one without the vendor library.

#include <cstdint>

typedef std::int32_t HRESULT;
#ifndef S_OK
#define S_OK 0
#endif
#ifndef S_FALSE
#define S_FALSE 1
#endif
#ifndef E_FAIL
#define E_FAIL std::int32_t(0x80004005)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG std::int32_t(0x80070057)
#endif
#ifndef FAILED
#define FAILED(hr) (std::int32_t(hr) < 0)
#endif

// A rectangle in pixels, right and bottom exclusive of nothing: the four edges as given.
struct RECT
{
    int left;
    int top;
    int right;
    int bottom;
};

struct ToupcamT;
typedef ToupcamT *HToupcam;

#define TOUPCAM_MAX 16

// Event codes handed to the pull-mode callback.
#define TOUPCAM_EVENT_EXPOSURE 0x0001
#define TOUPCAM_EVENT_TEMPTINT 0x0002
#define TOUPCAM_EVENT_IMAGE 0x0004
#define TOUPCAM_EVENT_STILLIMAGE 0x0005
#define TOUPCAM_EVENT_WBGAIN 0x0006
#define TOUPCAM_EVENT_ERROR 0x0080        // the camera failed; nothing more comes from this handle
#define TOUPCAM_EVENT_DISCONNECTED 0x0081 // the camera was unplugged (also for a moment)
#define TOUPCAM_EVENT_NOFRAMETIMEOUT 0x0082 // no frame for the time set with TOUPCAM_OPTION_NOFRAME_TIMEOUT

// Milliseconds without a frame (while not paused) before the no-frame event; 0 = never.
#define TOUPCAM_OPTION_NOFRAME_TIMEOUT 0x0b
// The picture turned by 0, 90, 180 or 270 degrees counter-clockwise.
#define TOUPCAM_OPTION_ROTATE 0x18

// One entry of the enumeration: 64 UTF-16 units of display name, 64 of id,
// and a model pointer that the worker does not use (264 bytes).
struct ToupcamDeviceV2
{
    char16_t displayname[64];
    char16_t id[64];
    const void *model;
};

typedef void (*PTOUPCAM_EVENT_CALLBACK)(unsigned nEvent, void *ctxEvent);
typedef void (*PITOUPCAM_TEMPTINT_CALLBACK)(int nTemp, int nTint, void *ctxTT);
typedef void (*PITOUPCAM_WHITEBALANCE_CALLBACK)(const int aGain[3], void *ctxWB);

// Fills up to TOUPCAM_MAX entries; returns how many.
unsigned Toupcam_EnumV2(ToupcamDeviceV2 arr[TOUPCAM_MAX]);
// Opens by id; an id with '@' in front opens the camera with its white
// balance in RGB gain mode. Null when the camera cannot be opened.
HToupcam Toupcam_Open(const char16_t *id);
// Stops delivery and frees the handle; returns after the last callback.
void Toupcam_Close(HToupcam h);
// Ends delivery; returns after the last callback has returned.
HRESULT Toupcam_Stop(HToupcam h);
HRESULT Toupcam_Pause(HToupcam h, int bPause);

// The number of resolutions (negative on failure).
HRESULT Toupcam_get_ResolutionNumber(HToupcam h);
HRESULT Toupcam_get_Resolution(HToupcam h, unsigned nResolutionIndex, int *pWidth, int *pHeight);
HRESULT Toupcam_put_eSize(HToupcam h, unsigned nResolutionIndex);
HRESULT Toupcam_get_eSize(HToupcam h, unsigned *pnResolutionIndex);

// Starts delivery: the callback runs on the SDK's own thread.
HRESULT Toupcam_StartPullModeWithCallback(HToupcam h, PTOUPCAM_EVENT_CALLBACK pEventCallback, void *pCallbackContext);
// With a null buffer: the size of the frame to pull. With a buffer (and
// null size pointers allowed): copies the frame, `bits` bits a pixel (32).
HRESULT Toupcam_PullImage(HToupcam h, void *pImageData, int bits, unsigned *pnWidth, unsigned *pnHeight);
HRESULT Toupcam_PullStillImage(HToupcam h, void *pImageData, int bits, unsigned *pnWidth, unsigned *pnHeight);
// Asks for a still image at resolution index; the still-image event follows.
HRESULT Toupcam_Snap(HToupcam h, unsigned nResolutionIndex);

HRESULT Toupcam_put_ExpoTime(HToupcam h, unsigned Time);
HRESULT Toupcam_get_ExpoTime(HToupcam h, unsigned *Time);
HRESULT Toupcam_put_ExpoAGain(HToupcam h, unsigned short AGain);
HRESULT Toupcam_get_ExpoAGain(HToupcam h, unsigned short *AGain);
HRESULT Toupcam_put_AutoExpoEnable(HToupcam h, int bAutoExposure);
HRESULT Toupcam_get_AutoExpoEnable(HToupcam h, int *bAutoExposure);
HRESULT Toupcam_put_MaxAutoExpoTimeAGain(HToupcam h, unsigned maxTime, unsigned short maxAGain);
HRESULT Toupcam_put_MinAutoExpoTimeAGain(HToupcam h, unsigned minTime, unsigned short minAGain);
HRESULT Toupcam_put_TempTint(HToupcam h, int nTemp, int nTint);
HRESULT Toupcam_get_TempTint(HToupcam h, int *nTemp, int *nTint);
HRESULT Toupcam_put_WhiteBalanceGain(HToupcam h, int aGain[3]);
HRESULT Toupcam_get_WhiteBalanceGain(HToupcam h, int aGain[3]);
HRESULT Toupcam_AwbInit(HToupcam h, PITOUPCAM_WHITEBALANCE_CALLBACK fnWBProc, void *pWBCtx);
HRESULT Toupcam_AwbOnePush(HToupcam h, PITOUPCAM_TEMPTINT_CALLBACK fnTTProc, void *pTTCtx);
HRESULT Toupcam_put_Brightness(HToupcam h, int Brightness);
HRESULT Toupcam_put_Contrast(HToupcam h, int Contrast);
HRESULT Toupcam_put_Gamma(HToupcam h, int Gamma);
HRESULT Toupcam_put_Saturation(HToupcam h, int Saturation);
HRESULT Toupcam_put_Hue(HToupcam h, int Hue);
HRESULT Toupcam_put_HFlip(HToupcam h, int bHFlip);
HRESULT Toupcam_put_VFlip(HToupcam h, int bVFlip);
HRESULT Toupcam_put_Option(HToupcam h, unsigned iOption, int iValue);
HRESULT Toupcam_put_Roi(HToupcam h, unsigned xOffset, unsigned yOffset, unsigned xWidth, unsigned yHeight);
HRESULT Toupcam_put_AEAuxRect(HToupcam h, const RECT *pAuxRect);
