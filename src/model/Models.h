#pragma once

// The order and shipment model: the records the whole application works with, their rules,
// and the service's wire records with their decoder.
#include "model/AddressFields.h"
#include "model/BillbeeJson.h"
#include "model/Dates.h"
#include "model/Journal.h"
#include "model/Json.h"
#include "model/JsonRead.h"
#include "model/Links.h"
#include "model/Order.h"
#include "model/Packaging.h"
#include "model/Shipment.h"
#include "model/ShippingProduct.h"
#include "model/StoredJson.h"
#include "model/Text.h"
#include "model/Wire.h"
