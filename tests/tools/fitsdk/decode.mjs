// Decodes one FIT file with Garmin's SDK for the FIT tests and prints JSON lines: first
// {"integrity":..,"errors":[..]}, then one flat object per message of a course, in file order,
// {"message":NAME, field:value ...} with raw values (no scale or offset, numbers for enums
// and times). Usage: node decode.mjs FILE
import { readFileSync } from "node:fs";
import { Decoder, Stream } from "@garmin/fitsdk";

const names = { 0: "file_id", 19: "lap", 20: "record", 21: "event", 31: "course", 32: "course_point",
                49: "file_creator" };
const bytes = readFileSync(process.argv[2]);
const stream = Stream.fromByteArray(Array.from(bytes));
const decoder = new Decoder(stream);
const integrity = Decoder.isFIT(stream) && decoder.checkIntegrity();
const lines = [];
const { errors } = decoder.read({
  applyScaleAndOffset: false,
  expandSubFields: false,
  expandComponents: false,
  convertTypesToStrings: false,
  convertDateTimesToDates: false,
  includeUnknownData: false,
  mergeHeartRates: false,
  mesgListener: (number, message) => {
    if (!(number in names)) return;
    const flat = { message: names[number] };
    for (const [key, value] of Object.entries(message))
      if (typeof value === "number" || typeof value === "string") flat[key] = value;
      else if (typeof value === "bigint") flat[key] = Number(value);
    lines.push(JSON.stringify(flat));
  },
});
process.stdout.write(JSON.stringify({ integrity, errors: errors.map(String) }) + "\n");
for (const line of lines) process.stdout.write(line + "\n");
