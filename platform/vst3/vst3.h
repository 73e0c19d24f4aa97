#pragma once
// Every VST3 declaration at once.

#include "vst3/attributes.h"
#include "vst3/base.h"
#include "vst3/channelcontext.h"
#include "vst3/component.h"
#include "vst3/contextmenu.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/module.h"
#include "vst3/paramchanges.h"
#include "vst3/processor.h"
#include "vst3/ptr.h"
#include "vst3/runloop.h"
#include "vst3/stream.h"
#include "vst3/strings.h"
#include "vst3/types.h"
#include "vst3/view.h"
