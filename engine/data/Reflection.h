#pragma once

// Reflection tables and the registry: everything a reflected class needs to declare its fields.
#include "engine/data/ConfiguratorAttribute.h"
#include "engine/data/FieldInfo.h"
#include "engine/data/TypeInfo.h"
#include "engine/data/TypeRegistry.h"
#include "engine/data/ValueCodec.h"
