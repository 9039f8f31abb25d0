import { MotionRoot } from "@/components/ui/MotionRoot";
import { DownloadPage } from "@/components/site/DownloadPage";
import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function Download() {
  return (
    <MotionRoot>
      <PreloadLogo />
      <DownloadPage />
    </MotionRoot>
  );
}
