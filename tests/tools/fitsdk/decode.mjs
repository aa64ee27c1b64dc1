// Decodes one FIT file with Garmin's SDK and prints what the FIT tests compare, as JSON:
// whether the SDK finds the file whole, its errors, the global number of every message in
// file order, and the raw fields (no scale, no offset, numbers for enums and times) of the
// messages a course is made of. Usage: node decode.mjs FILE
import { readFileSync } from "node:fs";
import { Decoder, Stream } from "@garmin/fitsdk";

const bytes = readFileSync(process.argv[2]);
const stream = Stream.fromByteArray(Array.from(bytes));
const decoder = new Decoder(stream);
const integrity = Decoder.isFIT(stream) && decoder.checkIntegrity();
const order = [];
const { messages, errors } = decoder.read({
  applyScaleAndOffset: false,
  expandSubFields: false,
  expandComponents: false,
  convertTypesToStrings: false,
  convertDateTimesToDates: false,
  includeUnknownData: false,
  mergeHeartRates: false,
  mesgListener: (messageNumber) => order.push(messageNumber),
});
const kept = ["fileIdMesgs", "courseMesgs", "lapMesgs", "eventMesgs", "recordMesgs", "coursePointMesgs",
              "fileCreatorMesgs"];
const out = { integrity, errors: errors.map(String), order };
for (const name of kept) out[name] = messages[name] ?? [];
process.stdout.write(JSON.stringify(out, (key, value) => (typeof value === "bigint" ? Number(value) : value)));
process.stdout.write("\n");
